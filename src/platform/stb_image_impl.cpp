// The one definition of stb_image for the whole program; every other user includes the header
// without STB_IMAGE_IMPLEMENTATION.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
