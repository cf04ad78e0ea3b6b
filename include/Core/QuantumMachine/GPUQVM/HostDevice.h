#pragma once
// The one marker for code that both back ends run: device code when the unit
// is compiled by nvcc, plain host code for the host back end.
#if defined(__CUDACC__)
#define QCUDA_HOST_DEVICE __host__ __device__
#else
#define QCUDA_HOST_DEVICE
#endif
