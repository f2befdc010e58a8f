// Runs a step and gives the I/O-error halt it threw, if any.
#pragma once

#include <optional>

#include "halt/Halt.h"

template <typename Step>
std::optional<halt::IoHalt> HaltOf(Step step) {
    try {
        step();
    } catch (const halt::IoHalt& halt) {
        return halt;
    }
    return std::nullopt;
}
