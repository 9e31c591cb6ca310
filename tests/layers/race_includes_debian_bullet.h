// A game header using Bullet through Debian's bullet/ prefix: rejected.
#pragma once
#include <bullet/LinearMath/btScalar.h>
