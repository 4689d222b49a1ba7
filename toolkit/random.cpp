// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/random.h"

namespace tk {

int LcgRandom::draw(int n)
{
    seed_ = seed_ * 134775813u + 1u;
    if (n <= 0)
        return 0;
    // The high bits of the seed scaled to 0 .. n-1.
    return static_cast<int>((uint64_t{seed_} * static_cast<uint32_t>(n)) >> 32);
}

} // namespace tk
