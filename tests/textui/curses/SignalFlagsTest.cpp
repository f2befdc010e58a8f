#include "textui/curses/SignalFlags.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <stdexcept>

namespace textui {
namespace {

volatile std::sig_atomic_t OwnHandlerRan = 0;
void OwnHandler(int) { OwnHandlerRan = 1; }

// The handlers only set flags, each taken once; a second guard while one
// exists is refused, since both would share the process's one set of flags.
TEST(SignalGuard, SignalsSetFlagsForOneGuardAtATime) {
    std::optional<SignalGuard> guard(std::in_place);
    EXPECT_THROW(SignalGuard second, std::logic_error);

    std::raise(SIGINT);
    std::raise(SIGWINCH);
    EXPECT_TRUE(guard->BreakRequested());
    EXPECT_TRUE(guard->TakeBreak());
    EXPECT_FALSE(guard->TakeBreak());
    EXPECT_TRUE(guard->TakeResize());
    EXPECT_FALSE(guard->TakeSuspend());
    EXPECT_EQ(guard->EndSignal(), 0);
    std::raise(SIGTERM);
    EXPECT_EQ(guard->EndSignal(), SIGTERM);

    guard.reset();
    const SignalGuard next;  // the flags start cleared again
    EXPECT_EQ(next.EndSignal(), 0);
    EXPECT_FALSE(next.BreakRequested());
}

TEST(SignalGuard, GivesBackTheHandlersItFound) {
    std::signal(SIGHUP, OwnHandler);
    {
        const SignalGuard guard;
        std::raise(SIGHUP);
        EXPECT_EQ(guard.EndSignal(), SIGHUP);
        EXPECT_EQ(OwnHandlerRan, 0);
    }
    std::raise(SIGHUP);
    EXPECT_EQ(OwnHandlerRan, 1);
    std::signal(SIGHUP, SIG_DFL);
}

// A wait inside a hold inside another (a redraw while the key loop waits)
// must still let the end signals in.
TEST(FlagSignalsHeld, AHoldInsideAnotherOpensAsTheOutermostDoes) {
    const auto blocked = [](int signal) {
        sigset_t now;
        sigprocmask(SIG_SETMASK, nullptr, &now);
        return sigismember(&now, signal) == 1;
    };
    ASSERT_FALSE(blocked(SIGTERM));
    {
        const FlagSignalsHeld outer;
        {
            const FlagSignalsHeld inner;
            EXPECT_TRUE(blocked(SIGTERM));
            EXPECT_EQ(sigismember(inner.Open(), SIGTERM), 0);
            EXPECT_EQ(sigismember(inner.Open(), SIGWINCH), 0);
        }
        EXPECT_TRUE(blocked(SIGTERM));
    }
    EXPECT_FALSE(blocked(SIGTERM));
}

}  // namespace
}  // namespace textui
