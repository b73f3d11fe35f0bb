// The browser build has no prebuilt OBJ reader library: the reader's own
// implementation is compiled into the program here instead.
#ifdef INKFIST_TINYOBJ_HEADER_ONLY
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
#endif
