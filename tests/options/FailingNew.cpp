// Running out of memory cannot be made for real at a chosen allocation, so
// the options tests' operator new can be told to fail once. In a file of its
// own, so that no test inlines a free() of what this operator new returned.
#include "tests/options/FailingNew.h"

#include <cstdlib>
#include <new>

namespace options_test {

long allocationsBeforeFailure = -1;

}  // namespace options_test

void* operator new(std::size_t size) {
    if (options_test::allocationsBeforeFailure >= 0 && options_test::allocationsBeforeFailure-- == 0) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
