#pragma once
// Steps run as an ordinary user, in a child process that gives up root.

#include <functional>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvane_test {

// Runs `steps` in a child process that became `user`, with `group` and the
// supplementary `groups`, and answers the child's exit code: 3 when it could
// not become the user, -1 when it did not exit.
inline int exit_code_as(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::function<int()>& steps)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(group) != 0 || setuid(user) != 0)
            _exit(3);
        _exit(steps());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace tonvane_test
