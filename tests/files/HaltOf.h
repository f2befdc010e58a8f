// Runs a step and gives the I/O-error halt it threw, if any.
#pragma once

#include <optional>

#include "files/IoHalt.h"

template <typename Step>
std::optional<files::IoHalt> HaltOf(Step step) {
    try {
        step();
    } catch (const files::IoHalt& halt) {
        return halt;
    }
    return std::nullopt;
}
