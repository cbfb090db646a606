// The fake back end ends a test whose program makes no progress, instead of hanging it.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"

namespace {

class FakeBackend : public ::testing::Test {
protected:
    void SetUp() override { plat::fake::install(); }
    void TearDown() override { plat::fake::uninstall(); }
};

TEST_F(FakeBackend, AProgramThatMakesNoProgressIsStopped) {
    // Polling without ever waiting: the clock never reaches the scripted key.
    plat::fake::keys_at(1000, "a");
    EXPECT_THROW(for (;;) plat::keypressed(), plat::fake::NoProgress);
    // Running on with the clock, while no key is scripted that could end the run.
    plat::fake::uninstall();
    plat::fake::install();
    EXPECT_THROW(
        for (;;) {
            plat::delay(10);
            plat::keypressed();
        },
        plat::fake::NoProgress);
    // Waiting for a key that no script brings.
    EXPECT_THROW(plat::readkey(), plat::fake::OutOfKeys);
}

}  // namespace
