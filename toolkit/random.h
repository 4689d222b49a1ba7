// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "toolkit/services.h"
#include <cstdint>

namespace tk {

// A linear congruential generator, reseeded from the time of day in ms.
class LcgRandom : public Random {
public:
    explicit LcgRandom(const Clock &clock) : clock_(clock) {}
    void randomize() override { seed_ = static_cast<uint32_t>(clock_.msecsOfDay()); }
    int draw(int n) override;

private:
    const Clock &clock_;
    uint32_t seed_ = 0;
};

} // namespace tk
