// Runs a step and gives the I/O-error halt it threw, if any.
#pragma once

#include <optional>

#include "options/IoHalt.h"

template <typename Step>
std::optional<options::IoHalt> HaltOf(Step step) {
    try {
        step();
    } catch (const options::IoHalt& halt) {
        return halt;
    }
    return std::nullopt;
}
