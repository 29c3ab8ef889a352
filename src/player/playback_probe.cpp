/*
 * Starts a short-lived libmpv player with no configuration, scripts, picture or sound, and turns a
 * failed start into a text for the caller.
 */
#include "player/playback_probe.h"

#include <mpv/client.h>

namespace tarnovelle {

std::optional<QString> probePlaybackLibrary()
{
    mpv_handle *handle = mpv_create();
    if (!handle)
        return QStringLiteral("The video player could not be created.");
    mpv_set_option_string(handle, "config", "no");
    mpv_set_option_string(handle, "load-scripts", "no");
    mpv_set_option_string(handle, "ytdl", "no");
    mpv_set_option_string(handle, "vo", "null");
    mpv_set_option_string(handle, "ao", "null");
    const int result = mpv_initialize(handle);
    // Destroyed before the result is looked at, so both outcomes free the handle; the error text
    // needs none.
    mpv_terminate_destroy(handle);
    if (result < 0)
        return QStringLiteral("The video player could not start: %1").arg(QString::fromUtf8(mpv_error_string(result)));
    return std::nullopt;
}

} // namespace tarnovelle
