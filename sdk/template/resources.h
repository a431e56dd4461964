// Bitmap ids, shared by the source and the resource script. An icon's
// images take consecutive ids.
#pragma once

#define DIAL_BITMAP 0x100
#define NEEDLE_BITMAP 0x101
#define LAMP_OFF_BITMAP 0x102
#define LAMP_ON_BITMAP 0x103
