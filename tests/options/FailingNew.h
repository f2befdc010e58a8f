#pragma once

// The options tests' operator new (FailingNew.cpp) can be told to fail once,
// after this many allocations have succeeded; -1 never fails.
namespace options_test {

extern long allocationsBeforeFailure;

}  // namespace options_test
