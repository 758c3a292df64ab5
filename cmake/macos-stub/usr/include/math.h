/* Stand-in for the macOS <math.h>: the few functions the module uses. */
#ifndef HV_MACOS_STUB_MATH_H
#define HV_MACOS_STUB_MATH_H
#ifdef __cplusplus
extern "C" {
#endif
double exp(double x);
double log(double x);
double pow(double x, double y);
double floor(double x);
double fabs(double x);
float fabsf(float x);
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
#define isnan(x) __builtin_isnan(x)
#define isinf(x) __builtin_isinf_sign(x)
#define isfinite(x) __builtin_isfinite(x)
#ifdef __cplusplus
}
#endif
#endif
