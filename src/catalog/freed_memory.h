#pragma once

namespace tarnovelle {

// Gives the pages of freed heap memory back to the system. A large download is allocated on
// pool threads and freed on others; the malloc arenas it went through otherwise keep its pages
// for good, and the next download (or the next sync) starts from its high-water mark. Costs a
// few milliseconds; call it after freeing a large amount, not per object.
void returnFreedMemory();

} // namespace tarnovelle
