#pragma once

namespace tarnovelle {

// The store connection's page cache for reading: the screens' list pages read rows scattered
// over a large file, and a cache of up to 32 MB instead of 2 MB keeps them from reading most
// pages again on every page shown.
inline constexpr int kReadingCacheKiB = 32768;
// While a download is written: its rows go in order, 100 to a transaction, so a large cache
// holds pages that are not read again and only adds to the download's own memory.
inline constexpr int kWritingCacheKiB = 2048;

} // namespace tarnovelle
