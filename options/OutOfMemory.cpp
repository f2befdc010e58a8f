/*
 * Builds the halt for exhausted memory; joining its text allocates too, so that step may fail
 * without losing the halt.
 */
#include "options/OutOfMemory.h"

#include <new>
#include <string>

#include "text/PrintableName.h"

namespace options {

halt::IoHalt OutOfMemoryHalt(halt::HaltPlace place, std::string_view what, std::string_view fileName) {
    // Filled outside the try, so place survives.
    halt::IoHalt halt{halt::OutOfMemory, place, {}};
    try {
        halt.Detail = "Out of memory for the " + std::string(what) + " of " + text::PrintableName(fileName);
    } catch (const std::bad_alloc&) {
        // The halt goes out without its detail.
    }
    return halt;
}

}  // namespace options
