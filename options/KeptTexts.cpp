#include <algorithm>
#include <cstring>

#include "options/OptionTable.h"

namespace options {
namespace {

// A whole catalogue of the usual texts fits in one: what a block holds
// beyond its texts is touched only when a text is kept there.
constexpr std::size_t BlockSize = 32 * 1024;

char* BlockBefore(char* block) {
    char* before = nullptr;
    std::memcpy(&before, block, sizeof before);
    return before;
}

char* lastBlock = nullptr;

// The blocks are given back as the program ends, so that a memory check
// finds nothing left behind; no destructor reads a text.
struct GivenBackAtExit {
    GivenBackAtExit() = default;
    GivenBackAtExit(const GivenBackAtExit&) = delete;
    GivenBackAtExit& operator=(const GivenBackAtExit&) = delete;
    ~GivenBackAtExit() { KeptTexts::ForgetAll(); }
} givenBackAtExit;

}  // namespace

void KeptTexts::NewBlock(std::size_t size) {
    const std::size_t bytes = std::max(BlockSize, sizeof(char*) + size);
    char* const block = new char[bytes];
    // Each block begins with the one before, so that all stay reachable.
    std::memcpy(block, &lastBlock, sizeof lastBlock);
    lastBlock = block;
    at_ = block + sizeof(char*);
    end_ = block + bytes;
}

void KeptTexts::ForgetAll() {
    while (lastBlock != nullptr) {
        char* const before = BlockBefore(lastBlock);
        delete[] lastBlock;
        lastBlock = before;
    }
    at_ = nullptr;
    end_ = nullptr;
}

}  // namespace options
