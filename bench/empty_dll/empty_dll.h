/* empty_dll.h: a DLL with one export shaped like zov_write_log that does nothing,
 * the yardstick for the cost of a bare call through an import library. */
#ifndef EMPTY_DLL_H
#define EMPTY_DLL_H

#ifdef __cplusplus
extern "C" {
#endif

int __cdecl empty_write_log(void* target, int level, const char* format, ...);

#ifdef __cplusplus
}
#endif

#endif /* EMPTY_DLL_H */
