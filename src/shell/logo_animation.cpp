/*
 * Counts frames through the 18 cells, wrapping from 17 back to 0.
 */
#include "shell/logo_animation.h"

namespace quintar {

int LogoAnimation::tick()
{
    ++frame_;
    if (frame_ > CellCount - 1)
        frame_ = 0;
    return frame_;
}

} // namespace quintar
