// The dialog command: the effect's options button ("Open GUI").

#include "aex_commands.h"
#include "aex_sequence_data.h"

namespace qv1 {

// Hook for the modal editor session: until the editor is built in, the
// command only checks that the instance exists.
PF_Err DoDialog(PF_InData* in_data, PF_OutData*, PF_ParamDef*[])
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    aex_instance instance;
    return find_instance(suites, in_data, instance);
}

} // namespace qv1
