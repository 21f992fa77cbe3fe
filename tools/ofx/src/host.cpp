/*
 * Implements the test host's side of OpenFX: it loads a bundle's binary with dlopen, gives the
 * plug-in a host record whose fetchSuite returns process-wide C suite tables, and drives actions
 * through the plug-in's mainEntry. Handles given to the plug-in are raw pointers to host objects
 * (effect, clip, param, property_set). Each suite function turns a handle back into an object only
 * after checking its live tag, and most of them run through faultable or faultable_out so a
 * process-wide suite_fault can change their answer. A param keeps a current value plus keyed
 * values that value_at interpolates, and every value set by the plug-in is recorded on its effect.
 * open must succeed before any action runs, because call answers kOfxStatErrFatal while no plug-in
 * is loaded.
 */
#include "ofxhost/host.h"
#include "ofxhost/suite_fault.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ofxhost {

namespace {

effect* effect_from(OfxImageEffectHandle handle)
{
    auto* e = reinterpret_cast<effect*>(handle);
    // A null handle, or one whose tag is not effect::live_tag, gives null, so suite functions
    // answer kOfxStatErrBadHandle instead of using the object.
    return e != nullptr && e->tag == effect::live_tag ? e : nullptr;
}

clip* clip_from(OfxImageClipHandle handle)
{
    auto* c = reinterpret_cast<clip*>(handle);
    return c != nullptr && c->tag == clip::live_tag ? c : nullptr;
}

param* param_from(OfxParamHandle handle)
{
    auto* p = reinterpret_cast<param*>(handle);
    return p != nullptr && p->tagged() ? p : nullptr;
}

// A param set handle is the effect's param-set property set, owned by the effect.
effect* effect_from_param_set(OfxParamSetHandle handle)
{
    // The handle is first checked as a property set, then its owner is checked as an effect; a
    // failure at either step gives null.
    auto* set = property_set::from(reinterpret_cast<OfxPropertySetHandle>(handle));
    return set ? effect_from(static_cast<OfxImageEffectHandle>(set->owner)) : nullptr;
}

// ---- images handed out by clipGetImage ------------------------------------

std::mutex images_mutex;
// Holds every image property set made by clipGetImage until it is released. A release deletes only
// sets found here, so a second release of the same handle is answered with a bad handle.
std::set<property_set*> live_images;

// ---- image effect suite ----------------------------------------------------

// Answers get(*object) through `out`, for a live object and a place to write.
template <class Object, class Out, class Get>
OfxStatus hand_out(Object* object, Out* out, Get get)
{
    // A dead object, or no place to write, gives kOfxStatErrBadHandle without writing anything.
    if (!object || !out)
        return kOfxStatErrBadHandle;
    *out = get(*object);
    return kOfxStatOK;
}

OfxStatus get_property_set(OfxImageEffectHandle handle, OfxPropertySetHandle* props)
{
    // The real work runs inside the lambda, so a fault set for "getPropertySet" can replace the
    // answer, null the handle, or run the work and still fail.
    return faultable_out("getPropertySet", handle, nullptr, props, [&] {
        return hand_out(effect_from(handle), props, [](effect& e) { return e.props.handle(); });
    });
}

OfxStatus get_param_set(OfxImageEffectHandle handle, OfxParamSetHandle* params)
{
    return faultable_out("getParamSet", handle, nullptr, params, [&] {
        return hand_out(effect_from(handle), params, [](effect& e) { return e.param_set(); });
    });
}

OfxStatus define_clip(OfxImageEffectHandle handle, const char* name, OfxPropertySetHandle* props)
{
    effect* e = effect_from(handle);
    if (!e || !name)
        return kOfxStatErrBadHandle;
    // operator[] creates an empty slot on first use. Defining the same name again returns the
    // existing clip with its properties unchanged.
    auto& slot = e->clips[name];
    if (!slot) {
        slot = std::make_unique<clip>();
        slot->parent = e;
        slot->name = name;
        slot->props.owner = slot.get();
        slot->props.set_string(kOfxPropType, kOfxTypeClip);
        slot->props.set_string(kOfxPropName, name);
    }
    if (props)
        *props = slot->props.handle();
    return kOfxStatOK;
}

OfxStatus clip_define(OfxImageEffectHandle handle, const char* name, OfxPropertySetHandle* props)
{
    // The clip name is the fault name, so a fault can target one clip and leave the other clips
    // working.
    return faultable_out("clipDefine", handle, name, props, [&] { return define_clip(handle, name, props); });
}

OfxStatus find_clip_handle(OfxImageEffectHandle handle, const char* name, OfxImageClipHandle* out,
                           OfxPropertySetHandle* props)
{
    effect* e = effect_from(handle);
    if (!e || !name || !out)
        return kOfxStatErrBadHandle;
    clip* c = e->find_clip(name);
    // A name that was never defined answers kOfxStatErrUnknown, distinct from a bad handle.
    if (!c)
        return kOfxStatErrUnknown;
    *out = reinterpret_cast<OfxImageClipHandle>(c);
    if (props)
        *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clip_get_handle(OfxImageEffectHandle handle, const char* name, OfxImageClipHandle* out,
                          OfxPropertySetHandle* props)
{
    return faultable_out("clipGetHandle", handle, name, out,
                         [&] { return find_clip_handle(handle, name, out, props); });
}

OfxStatus clip_get_property_set(OfxImageClipHandle handle, OfxPropertySetHandle* props)
{
    return faultable_out("clipGetPropertySet", handle, nullptr, props, [&] {
        return hand_out(clip_from(handle), props, [](clip& c) { return c.props.handle(); });
    });
}

OfxStatus make_image(OfxImageClipHandle handle, OfxPropertySetHandle* out)
{
    clip* c = clip_from(handle);
    if (!c || !out)
        return kOfxStatErrBadHandle;
    // A clip with no attached pixels cannot produce an image and answers kOfxStatFailed.
    if (!c->image)
        return kOfxStatFailed;
    host_image& img = *c->image;
    // A new set is made on every call and belongs to the plug-in until it calls clipReleaseImage.
    // The effect's images_out counter tracks how many are still outstanding.
    auto* set = new property_set();
    set->owner = c;
    set->set_string(kOfxPropType, kOfxTypeImage);
    set->set_string(kOfxImageEffectPropPixelDepth, img.depth());
    set->set_string(kOfxImageEffectPropComponents, c->components);
    set->set_string(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied);
    // bounds_override lets a clip report bounds other than its buffer's, and the region of
    // definition reports the same rectangle.
    const OfxRectI b = c->bounds_override.value_or(img.bounds());
    set->set_ints(kOfxImagePropBounds, {b.x1, b.y1, b.x2, b.y2});
    set->set_ints(kOfxImagePropRegionOfDefinition, {b.x1, b.y1, b.x2, b.y2});
    // When a clip's switches are set, the image carries a null data pointer, no row-bytes
    // property, or a row-bytes value other than the buffer's real one.
    set->set_pointer(kOfxImagePropData, c->null_data ? nullptr : img.data());
    if (!c->omit_row_bytes)
        set->set_int(kOfxImagePropRowBytes,
                     c->row_bytes_override ? c->row_bytes_override : static_cast<int>(img.row_bytes()));
    {
        std::lock_guard lock(images_mutex);
        // Registered before the handle is given out, so any release that can see this handle will
        // find it.
        live_images.insert(set);
    }
    ++c->parent->images_out;
    *out = set->handle();
    return kOfxStatOK;
}

OfxStatus clip_get_image(OfxImageClipHandle handle, OfxTime, const OfxRectD*, OfxPropertySetHandle* out)
{
    const clip* c = clip_from(handle);
    // The fault name is the clip's name when the handle is live and null otherwise, so faults by
    // name only match live clips.
    return faultable_out("clipGetImage", handle, c ? c->name.c_str() : nullptr, out,
                         [&] { return make_image(handle, out); });
}

OfxStatus clip_release_image(OfxPropertySetHandle handle)
{
    auto* set = reinterpret_cast<property_set*>(handle);
    {
        std::lock_guard lock(images_mutex);
        // The set is dereferenced only after it is found and removed under the lock, so an unknown
        // handle is never read.
        if (!live_images.erase(set))
            return kOfxStatErrBadHandle;
    }
    // The counter is decremented only when the set's owner still carries the clip tag.
    if (auto* c = static_cast<clip*>(set->owner); c && c->tag == clip::live_tag)
        --c->parent->images_out;
    delete set;
    return kOfxStatOK;
}

OfxStatus clip_get_rod(OfxImageClipHandle handle, OfxTime, OfxRectD* bounds)
{
    clip* c = clip_from(handle);
    if (!c || !bounds)
        return kOfxStatErrBadHandle;
    if (!c->image)
        return kOfxStatFailed;
    // Uses the buffer's own bounds, so bounds_override does not change this answer.
    const OfxRectI b = c->image->bounds();
    *bounds = {double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
    return kOfxStatOK;
}

int abort_render(OfxImageEffectHandle handle)
{
    effect* e = effect_from(handle);
    if (!e)
        return 0;
    // Every poll is counted. abort_answer is atomic, so a test can change it from another thread
    // while a render is running.
    ++e->abort_calls;
    return e->abort_answer.load();
}

struct memory_block {
    void* data;
    int locks;
};

OfxStatus image_memory_alloc(OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle* out)
{
    if (!out)
        return kOfxStatErrBadHandle;
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes becomes 112.
    void* data = std::aligned_alloc(16, (bytes + 15) / 16 * 16);
    if (!data)
        return kOfxStatErrMemory;
    *out = reinterpret_cast<OfxImageMemoryHandle>(new memory_block{data, 0});
    return kOfxStatOK;
}

OfxStatus image_memory_free(OfxImageMemoryHandle handle)
{
    auto* block = reinterpret_cast<memory_block*>(handle);
    if (!block)
        return kOfxStatErrBadHandle;
    std::free(block->data);
    delete block;
    return kOfxStatOK;
}

OfxStatus image_memory_lock(OfxImageMemoryHandle handle, void** data)
{
    auto* block = reinterpret_cast<memory_block*>(handle);
    if (!block || !data)
        return kOfxStatErrBadHandle;
    ++block->locks;
    *data = block->data;
    return kOfxStatOK;
}

OfxStatus image_memory_unlock(OfxImageMemoryHandle handle)
{
    auto* block = reinterpret_cast<memory_block*>(handle);
    if (!block)
        return kOfxStatErrBadHandle;
    // Unlocking never takes the count below zero. Freeing does not consult the count.
    block->locks = std::max(0, block->locks - 1);
    return kOfxStatOK;
}

// Aggregate initialisation is positional, so this order must match the member order of
// OfxImageEffectSuiteV1.
const OfxImageEffectSuiteV1 image_effect_suite = {
    get_property_set, get_param_set, clip_define, clip_get_handle, clip_get_property_set,
    clip_get_image, clip_release_image, clip_get_rod, abort_render, image_memory_alloc,
    image_memory_free, image_memory_lock, image_memory_unlock,
};

// ---- parameter suite ------------------------------------------------------

OfxStatus define_param(OfxParamSetHandle handle, const char* type, const char* name, OfxPropertySetHandle* props)
{
    effect* e = effect_from_param_set(handle);
    if (!e || !type || !name)
        return kOfxStatErrBadHandle;
    // Any type outside this set answers kOfxStatErrUnknown before any parameter is created.
    static const std::set<std::string> known = {
        kOfxParamTypeInteger, kOfxParamTypeDouble, kOfxParamTypeBoolean, kOfxParamTypeChoice,
        kOfxParamTypeRGBA,    kOfxParamTypeRGB,    kOfxParamTypeString,  kOfxParamTypeCustom,
        kOfxParamTypePushButton, kOfxParamTypeGroup, kOfxParamTypePage};
    if (!known.count(type))
        return kOfxStatErrUnknown;
    // With refuse_custom_param set, custom parameters are refused as unsupported, while every
    // other type is defined normally.
    if (e->owner->options().refuse_custom_param && std::strcmp(type, kOfxParamTypeCustom) == 0)
        return kOfxStatErrUnsupported;
    // A duplicate name answers kOfxStatErrExists and keeps the first definition.
    if (e->find_param(name))
        return kOfxStatErrExists;
    auto p = std::make_unique<param>();
    p->owner = e->owner;
    p->parent = e;
    p->name = name;
    p->type = type;
    p->props.owner = p.get();
    p->props.set_string(kOfxPropType, kOfxTypeParameter);
    p->props.set_string(kOfxPropName, name);
    p->props.set_string(kOfxParamPropType, type);
    p->props.set_string(kOfxPropLabel, name);
    p->props.set_int(kOfxParamPropSecret, 0);
    p->props.set_int(kOfxParamPropEnabled, 1);
    p->props.set_int(kOfxParamPropEvaluateOnChange, 1);
    p->props.set_int(kOfxParamPropPersistant, 1);
    // Default values: an empty string for string and custom types, zeros sized to the dimension
    // for numeric types. Groups, pages and push buttons have dimension 0 and get no default.
    if (p->is_text())
        p->props.set_string(kOfxParamPropDefault, "");
    else if (p->dimension() > 0 && p->is_integral())
        p->props.set_ints(kOfxParamPropDefault, std::vector<int>(p->dimension(), 0));
    else if (p->dimension() > 0)
        p->props.set_reals(kOfxParamPropDefault, std::vector<double>(p->dimension(), 0.0));
    if (props)
        *props = p->props.handle();
    // Parameters stay in definition order, which is the order find_param searches and
    // make_instance copies.
    e->params.push_back(std::move(p));
    return kOfxStatOK;
}

OfxStatus param_define(OfxParamSetHandle handle, const char* type, const char* name, OfxPropertySetHandle* props)
{
    return faultable_out("paramDefine", handle, name, props, [&] { return define_param(handle, type, name, props); });
}

OfxStatus find_param_handle(OfxParamSetHandle handle, const char* name, OfxParamHandle* out,
                            OfxPropertySetHandle* props)
{
    effect* e = effect_from_param_set(handle);
    if (!e || !name || !out)
        return kOfxStatErrBadHandle;
    // With this option set, the int code is thrown out through the suite call instead of a status
    // being returned.
    if (int code = e->owner->options().throw_from_param_get_handle)
        throw code;  // hosts written in C++ have been seen to let exceptions out
    param* p = e->find_param(name);
    if (!p)
        return kOfxStatErrUnknown;
    *out = reinterpret_cast<OfxParamHandle>(p);
    if (props)
        *props = p->props.handle();
    return kOfxStatOK;
}

OfxStatus param_get_handle(OfxParamSetHandle handle, const char* name, OfxParamHandle* out,
                           OfxPropertySetHandle* props)
{
    return faultable_out("paramGetHandle", handle, name, out,
                         [&] { return find_param_handle(handle, name, out, props); });
}

OfxStatus param_set_get_property_set(OfxParamSetHandle handle, OfxPropertySetHandle* props)
{
    return faultable_out("paramSetGetPropertySet", handle, nullptr, props, [&] {
        return hand_out(effect_from_param_set(handle), props,
                        [](effect& e) { return e.param_set_props.handle(); });
    });
}

// The name a fault of a call on the parameter is matched with.
const char* fault_name(OfxParamHandle handle)
{
    const param* p = param_from(handle);
    return p ? p->name.c_str() : nullptr;
}

OfxStatus param_get_property_set(OfxParamHandle handle, OfxPropertySetHandle* props)
{
    // The name is looked up before the call, so a dead handle matches only faults that have no
    // name.
    return faultable_out("paramGetPropertySet", handle, fault_name(handle), props, [&] {
        return hand_out(param_from(handle), props, [](param& p) { return p.props.handle(); });
    });
}

// Writes the value at `time` (NaN: the current value) through the caller's pointers.
OfxStatus read_value(param* p, double time, va_list args)
{
    if (!p)
        return kOfxStatErrBadHandle;
    // With this option set, the call answers OK but leaves the caller's outputs untouched.
    if (p->owner->options().get_value_writes_nothing)
        return kOfxStatOK;
    if (p->is_text()) {
        // The string handed out points into p->text, so it stays valid only until the text is next
        // set.
        char** out = va_arg(args, char**);
        if (!out)
            return kOfxStatErrValue;
        *out = p->text.data();
        return kOfxStatOK;
    }
    if (p->dimension() == 0)
        return kOfxStatErrUnsupported;
    // For the current value, value_at(0) is used: a parameter without keys answers p->value, while
    // a keyed one answers its value at time 0.
    const std::vector<double> v = std::isnan(time) ? p->value_at(0) : p->value_at(time);
    // Reads one pointer per dimension: int* for integer, boolean and choice types, double*
    // otherwise. Null pointers are skipped but still consumed, so later components land correctly.
    for (int i = 0; i < p->dimension(); ++i) {
        if (p->is_integral()) {
            int* out = va_arg(args, int*);
            if (out)
                *out = static_cast<int>(v[i]);
        } else {
            double* out = va_arg(args, double*);
            if (out)
                *out = v[i];
        }
    }
    return kOfxStatOK;
}

OfxStatus write_value(param* p, double time, va_list args)
{
    if (!p)
        return kOfxStatErrBadHandle;
    param_write w;
    w.name = p->name;
    w.time = time;
    if (p->is_text()) {
        const char* text = va_arg(args, const char*);
        // A null string is stored as empty text, and the change is still recorded.
        w.text = text ? text : "";
        p->text = w.text;  // copied: the plug-in keeps its string
    } else {
        if (p->dimension() == 0)
            return kOfxStatErrUnsupported;
        for (int i = 0; i < p->dimension(); ++i)
            w.values.push_back(p->is_integral() ? static_cast<double>(va_arg(args, int)) : va_arg(args, double));
        // NaN time sets the current value. Any other time adds a key at that time or replaces the
        // existing one.
        if (std::isnan(time))
            p->value = w.values;
        else
            p->keys[time] = w.values;
    }
    // Every successful write is recorded, including text writes, which carry no values.
    p->parent->record_write(std::move(w));
    return kOfxStatOK;
}

OfxStatus param_get_value(OfxParamHandle handle, ...)
{
    va_list args;
    va_start(args, handle);
    // va_end runs after faultable returns, including when a fault skipped the read.
    const OfxStatus status = faultable("paramGetValue", handle, fault_name(handle),
                                       [&] { return read_value(param_from(handle), NAN, args); });
    va_end(args);
    return status;
}

OfxStatus param_get_value_at_time(OfxParamHandle handle, OfxTime time, ...)
{
    va_list args;
    va_start(args, time);
    const OfxStatus status = faultable("paramGetValueAtTime", handle, fault_name(handle),
                                       [&] { return read_value(param_from(handle), time, args); });
    va_end(args);
    return status;
}

// Derivatives and integrals are not supported for any parameter.
OfxStatus param_get_derivative(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus param_get_integral(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }

OfxStatus param_set_value(OfxParamHandle handle, ...)
{
    va_list args;
    va_start(args, handle);
    const OfxStatus status = faultable("paramSetValue", handle, fault_name(handle),
                                       [&] { return write_value(param_from(handle), NAN, args); });
    va_end(args);
    return status;
}

OfxStatus param_set_value_at_time(OfxParamHandle handle, OfxTime time, ...)
{
    va_list args;
    va_start(args, time);
    const OfxStatus status = faultable("paramSetValueAtTime", handle, fault_name(handle),
                                       [&] { return write_value(param_from(handle), time, args); });
    va_end(args);
    return status;
}

OfxStatus param_get_num_keys(OfxParamHandle handle, unsigned int* count)
{
    // Counts keys only; the current value set without a time is not a key.
    return faultable("paramGetNumKeys", handle, fault_name(handle), [&] {
        param* p = param_from(handle);
        if (!p || !count)
            return kOfxStatErrBadHandle;
        *count = static_cast<unsigned>(p->keys.size());
        return kOfxStatOK;
    });
}

// Keys are indexed in ascending time: with keys at 1, 5 and 9, index 1 answers 5. This call has no
// fault hook.
OfxStatus param_get_key_time(OfxParamHandle handle, unsigned int index, OfxTime* time)
{
    param* p = param_from(handle);
    if (!p || !time)
        return kOfxStatErrBadHandle;
    if (index >= p->keys.size())
        return kOfxStatErrBadIndex;
    *time = std::next(p->keys.begin(), index)->first;
    return kOfxStatOK;
}

OfxStatus param_get_key_index(OfxParamHandle handle, OfxTime time, int direction, int* index)
{
    param* p = param_from(handle);
    if (!p || !index)
        return kOfxStatErrBadHandle;
    int i = 0;
    int found = -1;
    for (const auto& [t, v] : p->keys) {
        // Direction 0 matches the exact time. Direction > 0 keeps the first key after the time,
        // because found < 0 blocks later matches. Direction < 0 keeps overwriting, so it ends on
        // the last key before the time. With keys 1, 5, 9 and time 5, the answers are 1, 2 and 0.
        if ((direction == 0 && t == time) || (direction > 0 && t > time && found < 0) || (direction < 0 && t < time))
            found = i;
        ++i;
    }
    *index = found;
    // No matching key writes -1 and answers kOfxStatFailed.
    return found < 0 ? kOfxStatFailed : kOfxStatOK;
}

OfxStatus param_delete_key(OfxParamHandle handle, OfxTime time)
{
    param* p = param_from(handle);
    if (!p)
        return kOfxStatErrBadHandle;
    // Only a key at exactly that time is removed; otherwise the call answers kOfxStatErrBadIndex.
    return p->keys.erase(time) ? kOfxStatOK : kOfxStatErrBadIndex;
}

OfxStatus param_delete_all_keys(OfxParamHandle handle)
{
    param* p = param_from(handle);
    if (!p)
        return kOfxStatErrBadHandle;
    p->keys.clear();
    return kOfxStatOK;
}

// Copying is not supported. Edit begin and end have nothing to group, so they simply answer OK.
OfxStatus param_copy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnsupported; }
OfxStatus param_edit_begin(OfxParamSetHandle, const char*) { return kOfxStatOK; }
OfxStatus param_edit_end(OfxParamSetHandle) { return kOfxStatOK; }

const OfxParameterSuiteV1 parameter_suite = {
    param_define, param_get_handle, param_set_get_property_set, param_get_property_set,
    param_get_value, param_get_value_at_time, param_get_derivative, param_get_integral,
    param_set_value, param_set_value_at_time, param_get_num_keys, param_get_key_time,
    param_get_key_index, param_delete_key, param_delete_all_keys, param_copy,
    param_edit_begin, param_edit_end,
};

// ---- memory, threads, messages, interacts -------------------------------

OfxStatus memory_alloc(void*, size_t bytes, void** data)
{
    // Unlike image memory, these blocks are plain malloc memory, and the pointer itself is the
    // handle.
    if (!data)
        return kOfxStatErrBadHandle;
    *data = std::malloc(bytes);
    return *data ? kOfxStatOK : kOfxStatErrMemory;
}

OfxStatus memory_free(void* data)
{
    // Freeing null is a no-op, so this call always answers OK.
    std::free(data);
    return kOfxStatOK;
}

// Positional, like the other suite tables.
const OfxMemorySuiteV1 memory_suite = {memory_alloc, memory_free};

// Set only on threads that multi_thread starts. Every other thread, including the one that calls
// multi_thread, sees false and index 0.
thread_local bool spawned = false;
thread_local unsigned spawned_index = 0;

OfxStatus multi_thread(OfxThreadFunctionV1 function, unsigned count, void* argument)
{
    if (!function)
        return kOfxStatErrBadHandle;
    // A spawned thread that asks for more threads is refused with kOfxStatErrExists, so nesting is
    // not supported.
    if (spawned)
        return kOfxStatErrExists;
    // A count of 0 means one thread per hardware thread. The max guards against
    // hardware_concurrency answering 0.
    if (count == 0)
        count = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([=] {
            spawned = true;
            spawned_index = i;
            function(i, count, argument);
        });
    // All threads are joined, so OK comes back only after every call of the function has returned.
    for (auto& t : threads)
        t.join();
    return kOfxStatOK;
}

OfxStatus multi_thread_num_cpus(unsigned* count)
{
    if (!count)
        return kOfxStatErrBadHandle;
    *count = std::max(1u, std::thread::hardware_concurrency());
    return kOfxStatOK;
}

OfxStatus multi_thread_index(unsigned* index)
{
    if (!index)
        return kOfxStatErrBadHandle;
    *index = spawned ? spawned_index : 0;
    return kOfxStatOK;
}

int multi_thread_is_spawned() { return spawned ? 1 : 0; }

OfxStatus mutex_create(OfxMutexHandle* mutex, int lock_count)
{
    if (!mutex)
        return kOfxStatErrBadHandle;
    // A recursive mutex lets one thread lock it again. lock_count locks taken here belong to the
    // creating thread, which must unlock each of them.
    auto* m = new std::recursive_mutex();
    for (int i = 0; i < lock_count; ++i)
        m->lock();
    *mutex = reinterpret_cast<OfxMutexHandle>(m);
    return kOfxStatOK;
}

OfxStatus mutex_destroy(OfxMutexHandle mutex)
{
    // Deleting a null handle does nothing, so this call always answers OK.
    delete reinterpret_cast<std::recursive_mutex*>(mutex);
    return kOfxStatOK;
}

OfxStatus mutex_lock(OfxMutexHandle mutex)
{
    if (!mutex)
        return kOfxStatErrBadHandle;
    reinterpret_cast<std::recursive_mutex*>(mutex)->lock();
    return kOfxStatOK;
}

OfxStatus mutex_unlock(OfxMutexHandle mutex)
{
    if (!mutex)
        return kOfxStatErrBadHandle;
    reinterpret_cast<std::recursive_mutex*>(mutex)->unlock();
    return kOfxStatOK;
}

OfxStatus mutex_try_lock(OfxMutexHandle mutex)
{
    if (!mutex)
        return kOfxStatErrBadHandle;
    // Because the mutex is recursive, a thread that already holds it also succeeds here.
    return reinterpret_cast<std::recursive_mutex*>(mutex)->try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 multithread_suite = {
    multi_thread, multi_thread_num_cpus, multi_thread_index, multi_thread_is_spawned,
    mutex_create, mutex_destroy, mutex_lock, mutex_unlock, mutex_try_lock,
};

// One pointer for the whole process: messages go to the last host that fetched the message suite,
// and that host's destructor clears the pointer.
host* message_host = nullptr;  // set by the host that hands out the message suite

OfxStatus post_message(void*, const char* type, const char* id, const char* format, va_list args)
{
    // vsnprintf truncates to 1023 characters and always terminates the text. A null format leaves
    // the text empty.
    char text[1024] = {};
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    if (message_host)
        message_host->add_message(std::string(type ? type : "") + " " + (id ? id : "") + ": " + text);
    return kOfxStatOK;
}

OfxStatus message(void* handle, const char* type, const char* id, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const OfxStatus status = post_message(handle, type, id, format, args);
    va_end(args);
    return status;
}

OfxStatus persistent_message(void* handle, const char* type, const char* id, const char* format, ...)
{
    // Only persistent messages need a handle; plain messages accept null.
    if (!handle)
        return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, format);
    const OfxStatus status = post_message(handle, type, id, format, args);
    va_end(args);
    return status;
}

// Persistent messages are not kept separately, so clearing them has nothing to do.
OfxStatus clear_persistent_message(void*) { return kOfxStatOK; }

const OfxMessageSuiteV2 message_suite = {message, persistent_message, clear_persistent_message};

OfxStatus interact_unsupported(OfxInteractHandle) { return kOfxStatErrUnsupported; }
OfxStatus interact_props(OfxInteractHandle, OfxPropertySetHandle*) { return kOfxStatErrUnsupported; }
// Every interact call answers kOfxStatErrUnsupported.
const OfxInteractSuiteV1 interact_suite = {interact_unsupported, interact_unsupported, interact_props};

const void* fetch_suite_entry(OfxPropertySetHandle host_props, const char* name, int version)
{
    auto* set = property_set::from(host_props);
    // The host's own property set has the host as its owner, which is how this free function
    // reaches the host.
    if (!set || !set->owner || !name)
        return nullptr;
    // Only null_out affects fetchSuite. Any other fault set for it is still counted as a hit, but
    // the suite is returned as usual.
    if (const auto fault = suite_fault_for("fetchSuite", name); fault && fault->null_out)
        return nullptr;
    return static_cast<host*>(set->owner)->fetch_suite(name, version);
}

bool is_directory(const std::string& path)
{
    struct stat st{};
    // Succeeds only for a path that exists and is a directory; a file or a missing path gives
    // false.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// ---- param, effect ---------------------------------------------------------

int param::dimension() const
{
    // Numeric types have one component per value; every other type has 0, which means it carries
    // no numeric value.
    if (type == kOfxParamTypeRGBA)
        return 4;
    if (type == kOfxParamTypeRGB)
        return 3;
    if (type == kOfxParamTypeDouble || type == kOfxParamTypeInteger || type == kOfxParamTypeBoolean ||
        type == kOfxParamTypeChoice)
        return 1;
    return 0;
}

// Custom parameters are kept as text, exactly like strings.
bool param::is_text() const { return type == kOfxParamTypeString || type == kOfxParamTypeCustom; }

bool param::is_integral() const
{
    return type == kOfxParamTypeInteger || type == kOfxParamTypeBoolean || type == kOfxParamTypeChoice;
}

// Before the first key it answers that key's value, after the last key the last value, and at a
// key that key's value. Between keys, integral types hold the earlier key's value and reals
// interpolate linearly: with keys 0→{0} and 10→{1}, time 2.5 gives f = 0.25 and {0.25}.
std::vector<double> param::value_at(double time) const
{
    if (keys.empty())
        return value;
    // lower_bound gives the first key at or after the time.
    auto after = keys.lower_bound(time);
    if (after == keys.begin())
        return after->second;
    if (after == keys.end())
        return std::prev(after)->second;
    if (after->first == time)
        return after->second;
    auto before = std::prev(after);
    if (is_integral())
        return before->second;
    const double f = (time - before->first) / (after->first - before->first);
    std::vector<double> v(before->second.size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = before->second[i] + (after->second[i] - before->second[i]) * f;
    return v;
}

param* effect::find_param(const std::string& name)
{
    // A linear search in definition order, so the first parameter with that name wins.
    for (auto& p : params)
        if (p->name == name)
            return p.get();
    return nullptr;
}

clip* effect::find_clip(const std::string& name)
{
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second.get();
}

std::vector<param_write> effect::writes() const
{
    // Returns a copy under the lock, because plug-in threads may record writes at the same time.
    std::lock_guard lock(writes_mutex_);
    return writes_;
}

void effect::clear_writes()
{
    std::lock_guard lock(writes_mutex_);
    writes_.clear();
}

void effect::record_write(param_write write)
{
    std::lock_guard lock(writes_mutex_);
    writes_.push_back(std::move(write));
}

// ---- host ------------------------------------------------------------------

host::host(host_options options) : options_(std::move(options))
{
    // The host props' owner is what fetch_suite_entry uses to get from the record's handle back to
    // this host.
    host_props_.owner = this;
    host_props_.set_string(kOfxPropType, kOfxTypeImageEffectHost);
    host_props_.set_string(kOfxPropName, "org.tonvane.ofx-test-host");
    host_props_.set_string(kOfxPropLabel, "Tonvane OFX test host");
    // Only filter and general contexts, RGBA components and the three listed depths are offered.
    // All clips must share one depth, and tiles are supported.
    host_props_.set_strings(kOfxImageEffectPropSupportedContexts,
                            {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral});
    host_props_.set_strings(kOfxImageEffectPropSupportedPixelDepths,
                            {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat});
    host_props_.set_strings(kOfxImageEffectPropSupportedComponents, {kOfxImageComponentRGBA});
    host_props_.set_int(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
    host_props_.set_int(kOfxImageEffectPropSupportsTiles, 1);
    host_props_.set_int(kOfxParamHostPropSupportsCustomAnimation, 0);
    host_record_.host = host_props_.handle();
    // The plug-in asks for suites through this function pointer; the suite tables themselves are
    // static and shared by all hosts.
    host_record_.fetchSuite = fetch_suite_entry;
    descriptor_.owner = this;
    // The descriptor's property sets point back at the descriptor, so a param-set handle resolves
    // to it during describe.
    descriptor_.props.owner = &descriptor_;
    descriptor_.param_set_props.owner = &descriptor_;
    descriptor_.props.set_string(kOfxPropType, kOfxTypeImageEffect);
}

host::~host()
{
    // Clears the message target only when it is this host, so another host's registration
    // survives.
    if (message_host == this)
        message_host = nullptr;
    // The plug-in stays mapped: its static objects may still be referenced by
    // threads of its own, and hosts usually keep plug-ins loaded until exit.
}

bool host::open(const std::string& bundle_path, std::string& error)
{
    std::string bundle = bundle_path;
    // Trailing slashes are stripped, but a lone "/" is kept.
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    if (!is_directory(bundle)) {
        error = "no plug-in bundle at " + bundle_path;
        return false;
    }
    // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the base
    // name.
    std::string base = bundle.substr(bundle.find_last_of('/') + 1);
    const std::string suffix = ".bundle";
    // The name must end in ".bundle" with something before it; a folder named just ".bundle" is
    // refused.
    if (base.size() <= suffix.size() || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
        error = bundle_path + " is not a .ofx.bundle folder";
        return false;
    }
    // For /p/Foo.ofx.bundle, the binary is /p/Foo.ofx.bundle/Contents/Linux-x86-64/Foo.ofx.
    const std::string binary = bundle + "/Contents/Linux-x86-64/" + base.substr(0, base.size() - suffix.size());
    // RTLD_LOCAL keeps the plug-in's symbols from resolving other libraries' lookups. RTLD_LAZY
    // defers resolving functions until their first call.
    library_ = ::dlopen(binary.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library_) {
        const char* why = ::dlerror();
        error = "cannot load " + binary + ": " + (why ? why : "unknown error");
        return false;
    }
    auto count_fn = reinterpret_cast<OfxGetNumberOfPluginsFn>(::dlsym(library_, "OfxGetNumberOfPlugins"));
    auto get_fn = reinterpret_cast<OfxGetPluginFn>(::dlsym(library_, "OfxGetPlugin"));
    if (!count_fn || !get_fn) {
        error = binary + " does not export OfxGetNumberOfPlugins and OfxGetPlugin";
        return false;
    }
    // OfxSetHost is optional. Only kOfxStatFailed counts as a refusal; any other status goes on.
    if (auto set_host_fn = reinterpret_cast<OfxSetHostFn>(::dlsym(library_, "OfxSetHost")))
        if (set_host_fn(&host_record_) == kOfxStatFailed) {
            error = binary + " declined this host";
            return false;
        }
    plugin_count_ = count_fn();
    if (plugin_count_ < 1) {
        error = binary + " holds no plug-in";
        return false;
    }
    // Only the first plug-in in the binary is used, however many it reports.
    plugin_ = get_fn(0);
    if (!plugin_ || !plugin_->pluginApi || std::strcmp(plugin_->pluginApi, kOfxImageEffectPluginApi) != 0 ||
        plugin_->apiVersion != kOfxImageEffectPluginApiVersion || !plugin_->mainEntry) {
        error = binary + " holds no image effect of API version 1";
        // Cleared so that call answers kOfxStatErrFatal. The library itself stays loaded.
        plugin_ = nullptr;
        return false;
    }
    descriptor_.props.set_string(kOfxPluginPropFilePath, bundle);
    // The plug-in struct's setHost is called only when the options ask for it.
    if (options_.call_set_host && plugin_->setHost)
        plugin_->setHost(&host_record_);
    return true;
}

void* host::symbol(const char* name) const { return library_ ? ::dlsym(library_, name) : nullptr; }

OfxStatus host::call(const char* action, const void* handle, property_set* in_args, property_set* out_args)
{
    if (!plugin_)
        return kOfxStatErrFatal;
    // A property set that is absent is passed as a null handle.
    return plugin_->mainEntry(action, handle, in_args ? in_args->handle() : nullptr,
                              out_args ? out_args->handle() : nullptr);
}

OfxStatus host::load() { return call(kOfxActionLoad, nullptr, nullptr, nullptr); }
OfxStatus host::unload() { return call(kOfxActionUnload, nullptr, nullptr, nullptr); }
OfxStatus host::describe() { return call(kOfxActionDescribe, descriptor_.handle(), nullptr, nullptr); }

OfxStatus host::describe_in_context(const char* context)
{
    property_set in;
    in.set_string(kOfxImageEffectPropContext, context);
    // The context is also stored on the descriptor's properties, so instances made later copy it.
    descriptor_.props.set_string(kOfxImageEffectPropContext, context);
    return call(kOfxImageEffectActionDescribeInContext, descriptor_.handle(), &in, nullptr);
}

std::unique_ptr<effect> host::make_instance()
{
    auto inst = std::make_unique<effect>();
    inst->owner = this;
    inst->instance = true;
    inst->props = descriptor_.props;
    // The owner is set after the copy, so back references from the instance's properties lead to
    // the instance, not to the descriptor.
    inst->props.owner = inst.get();
    inst->param_set_props.owner = inst.get();
    inst->props.set_string(kOfxPropType, kOfxTypeImageEffectInstance);
    inst->props.set_pointer(kOfxPropInstanceData, nullptr);
    for (const auto& d : descriptor_.params) {
        auto p = std::make_unique<param>();
        p->owner = this;
        p->parent = inst.get();
        p->name = d->name;
        p->type = d->type;
        p->props = d->props;
        p->props.owner = p.get();
        if (p->is_text()) {
            p->text = p->props.get_string(kOfxParamPropDefault);
        } else if (p->is_integral()) {
            // Integer defaults are widened to doubles, because every numeric value is stored as
            // double.
            for (int v : p->props.ints(kOfxParamPropDefault))
                p->value.push_back(v);
        } else {
            p->value = p->props.reals(kOfxParamPropDefault);
        }
        // Pads with zeros or truncates to the dimension: an RGB default of {0.5} becomes {0.5, 0,
        // 0}, and text or group parameters end up with no values.
        p->value.resize(p->dimension(), 0.0);
        inst->params.push_back(std::move(p));
    }
    for (const auto& [name, d] : descriptor_.clips) {
        auto c = std::make_unique<clip>();
        c->parent = inst.get();
        c->name = name;
        c->props = d->props;
        c->props.owner = c.get();
        // Every clip is marked connected, with float depth and RGBA components, whatever the
        // plug-in declared.
        c->props.set_int(kOfxImageClipPropConnected, 1);
        c->props.set_string(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
        c->props.set_string(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
        inst->clips[name] = std::move(c);
    }
    return inst;
}

std::unique_ptr<effect> host::clone_instance(const effect& original)
{
    auto copy = make_instance();
    // The clone starts as a fresh instance built from the descriptor, then takes the original's
    // properties and parameter values.
    paste_instance(original, *copy);
    return copy;
}

void host::paste_instance(const effect& from, effect& to)
{
    to.props = from.props;  // the set's owner stays `to`
    for (const auto& source : from.params)
        if (param* p = to.find_param(source->name)) {
            p->value = source->value;
            p->text = source->text;
            p->keys = source->keys;
        }
}

OfxStatus host::create_instance(effect& instance)
{
    return call(kOfxActionCreateInstance, instance.handle(), nullptr, nullptr);
}

OfxStatus host::destroy_instance(effect& instance)
{
    return call(kOfxActionDestroyInstance, instance.handle(), nullptr, nullptr);
}

OfxStatus host::instance_changed(effect& instance, const std::string& name, const char* reason, double time)
{
    property_set in;
    in.set_string(kOfxPropType, kOfxTypeParameter);
    in.set_string(kOfxPropName, name);
    in.set_string(kOfxPropChangeReason, reason);
    in.set_real(kOfxPropTime, time);
    // The host always works at full resolution, so the render scale is 1 in both directions.
    in.set_reals(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    return call(kOfxActionInstanceChanged, instance.handle(), &in, nullptr);
}

OfxStatus host::render(effect& instance, double time, OfxRectI window)
{
    property_set in;
    in.set_real(kOfxPropTime, time);
    in.set_string(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    // Sent as x1, y1, x2, y2, the same order used for image bounds.
    in.set_ints(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2});
    in.set_reals(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    in.set_int(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.set_int(kOfxImageEffectPropInteractiveRenderStatus, 0);
    return call(kOfxImageEffectActionRender, instance.handle(), &in, nullptr);
}

const void* host::fetch_suite(const char* name, int version)
{
    // Names listed in missing_suites are answered with null, as if the host lacked them.
    if (options_.missing_suites.count(name))
        return nullptr;
    const std::string n = name;
    if (n == kOfxImageEffectSuite && version == 1)
        return &image_effect_suite;
    if (n == kOfxPropertySuite && version == 1)
        return property_suite();
    if (n == kOfxParameterSuite && version == 1)
        return &parameter_suite;
    if (n == kOfxMemorySuite && version == 1)
        return &memory_suite;
    if (n == kOfxMultiThreadSuite && version == 1)
        return &multithread_suite;
    // One table serves versions 1 and 2. Fetching it also makes this host the target of all
    // messages.
    if (n == kOfxMessageSuite && (version == 1 || version == 2)) {
        message_host = this;
        return &message_suite;  // version 2 extends version 1 in place
    }
    if (n == kOfxInteractSuite && version == 1)
        return &interact_suite;
    // Unknown names, and versions other than those listed, give null.
    return nullptr;
}

std::vector<std::string> host::messages() const
{
    std::lock_guard lock(messages_mutex_);
    return messages_;
}

void host::add_message(std::string text)
{
    std::lock_guard lock(messages_mutex_);
    messages_.push_back(std::move(text));
}

std::string host::format_value(const param& p, double time)
{
    // Text and valueless parameters give an empty string, so callers should not expect a value for
    // them.
    if (p.is_text() || p.dimension() == 0)
        return {};
    std::string text;
    for (double v : p.value_at(time)) {
        char number[40];
        // Seventeen digits bring every double back unchanged.
        std::snprintf(number, sizeof number, p.is_integral() ? "%.0f" : "%.17g", v);
        // Comma-separated with no spaces, the same form parse_value and --param read back.
        text += (text.empty() ? "" : ",") + std::string(number);
    }
    return text;
}

bool host::parse_value(param& p, const std::string& text, std::string& error)
{
    if (p.is_text()) {
        p.text = text;
        return true;
    }
    if (p.dimension() == 0) {
        error = "parameter \"" + p.name + "\" takes no value";
        return false;
    }
    std::vector<double> values;
    size_t start = 0;
    // Testing start <= size lets an empty last part be seen, so "1,2," fails on its empty third
    // part. An empty text is one empty part and also fails.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // For booleans, the words true/on and false/off are turned into 1 and 0 before parsing.
        if (p.type == kOfxParamTypeBoolean && (part == "true" || part == "on"))
            part = "1";
        else if (p.type == kOfxParamTypeBoolean && (part == "false" || part == "off"))
            part = "0";
        char* stop = nullptr;
        const double v = std::strtod(part.c_str(), &stop);
        // strtod must consume the whole part, so "1.5x" is refused. inf and nan parse but are
        // refused by the isfinite check.
        if (part.empty() || stop == nullptr || *stop != '\0' || !std::isfinite(v)) {
            error = "bad value \"" + text + "\" for parameter \"" + p.name + "\"";
            return false;
        }
        // Integral types are rounded, not truncated: "2.6" stores 3.
        values.push_back(p.is_integral() ? std::round(v) : v);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The count must equal the dimension exactly: "1,2" for an RGBA parameter is refused.
    if (static_cast<int>(values.size()) != p.dimension()) {
        error = "parameter \"" + p.name + "\" takes " + std::to_string(p.dimension()) + " value(s)";
        return false;
    }
    // The value is replaced only after every part has parsed, so a refused text leaves the
    // parameter unchanged. Keys are never touched.
    p.value = values;
    return true;
}

} // namespace ofxhost
