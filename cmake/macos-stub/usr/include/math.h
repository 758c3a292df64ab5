/* Stand-in for the macOS <math.h>: the two functions of the parameter law,
   and INFINITY as the real header defines it. */
#ifndef HV_MACOS_STUB_MATH_H
#define HV_MACOS_STUB_MATH_H
#ifdef __cplusplus
extern "C" {
#endif
#define INFINITY __builtin_inff()
double exp(double x);
double log(double x);
#ifdef __cplusplus
}
#endif
#endif
