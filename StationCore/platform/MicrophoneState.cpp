/*
 * Runs the three-step PulseAudio query behind queryMicrophoneState. Server info gives the default
 * source name; source info by that name gives its index and whether it monitors a sink; the list
 * of source outputs then marks the source in use if an uncorked stream on that index is not a
 * level meter. One heap-allocated Query is passed through all three callbacks as the user pointer
 * and is deleted by whichever step ends the chain.
 */
#include "platform/MicrophoneState.h"

#include <array>
#include <cstring>
#include <pulse/pulseaudio.h>

namespace ferrovel {
namespace {

// Volume controls keep a peak-meter stream open on every source; that is not somebody talking.
constexpr std::array<const char*, 4> levelMeters {
    "org.PulseAudio.pavucontrol", "org.gnome.VolumeControl", "org.kde.kmixd", "org.kde.plasma-pa"};

// Streams with no properties or no application id count as real recordings.
bool isLevelMeter(const pa_proplist* props)
{
    const char* id = props ? pa_proplist_gets(props, PA_PROP_APPLICATION_ID) : nullptr;
    if (!id)
        return false;
    for (const char* meter : levelMeters) {
        if (std::strcmp(id, meter) == 0)
            return true;
    }
    return false;
}

struct Query
{
    std::function<void(const MicrophoneState&)> done;
    MicrophoneState state;
    std::uint32_t sourceIndex = PA_INVALID_INDEX;
    bool isMonitor = false;
    bool answered = false;

    // answered ensures done runs at most once for each query.
    void finish(const MicrophoneState& answer)
    {
        if (answered)
            return;
        answered = true;
        done(answer);
    }
};

void onOutput(pa_context*, const pa_source_output_info* info, int eol, void* user)
{
    auto* query = static_cast<Query*>(user);
    // eol is positive after the last output and negative on error; an error answers the empty
    // state, with no source and inUse false.
    if (eol != 0) {
        if (eol < 0)
            query->finish({});
        else
            query->finish(query->state);
        delete query;
        return;
    }
    // One stream that counts is enough, and later entries cannot clear inUse, so the order of the
    // list does not matter.
    if (!query->isMonitor && info->source == query->sourceIndex && !info->corked
        && !isLevelMeter(info->proplist))
        query->state.inUse = true;
}

void onSource(pa_context* context, const pa_source_info* info, int eol, void* user)
{
    auto* query = static_cast<Query*>(user);
    if (eol < 0) {
        query->finish({});
        delete query;
        return;
    }
    // A lookup by name gives one entry with eol 0 and then the end marker with eol 1; the output
    // list is requested only at the end, when the index is known.
    if (eol == 0) {
        query->sourceIndex = info->index;
        // The monitor of an output device hears the speakers, not a person.
        query->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        return;
    }
    pa_operation* op = pa_context_get_source_output_info_list(context, &onOutput, query);
    if (!op) {
        query->finish({});
        delete query;
        return;
    }
    pa_operation_unref(op);
}

void onServer(pa_context* context, const pa_server_info* info, void* user)
{
    auto* query = static_cast<Query*>(user);
    // A server with no default source, or an empty default name, answers "no source" without any
    // further request.
    if (!info || !info->default_source_name || !*info->default_source_name) {
        query->finish({});
        delete query;
        return;
    }
    query->state.source = info->default_source_name;
    pa_operation* op
        = pa_context_get_source_info_by_name(context, info->default_source_name, &onSource, query);
    if (!op) {
        query->finish({});
        delete query;
        return;
    }
    pa_operation_unref(op);
}

} // namespace

void queryMicrophoneState(pa_context* context, std::function<void(const MicrophoneState&)> done)
{
    auto* query = new Query {std::move(done), {}, PA_INVALID_INDEX, false, false};
    pa_operation* op = pa_context_get_server_info(context, &onServer, query);
    if (!op) {
        query->finish({});
        delete query;
        return;
    }
    pa_operation_unref(op);
}

} // namespace ferrovel
