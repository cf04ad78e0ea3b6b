# The GPU state engine. Its host back end needs only the CUDA toolkit's CCCL
# headers (Thrust on its OpenMP device system) and is built wherever they are
# found; its CUDA back end is built as well when CMake finds nvcc. Without the
# headers the engine is left out and its tests report skipped.
#
# Sets ZORVEX_GPU_ENGINE (the headers were found) and ZORVEX_GPU_CUDA (nvcc
# was found and the CUDA language is enabled). Included from the top level:
# a language must be enabled in the directory that holds every target using it.

# Builds the engine as the library `name` over `framework`: every unit of its
# folder compiled with Thrust on the OpenMP system, and the CUDA back end as a
# library of its own. The Python modules do not use the engine, so they build
# without it (and without nvcc's work). Without the headers `name` is the
# framework alone, so that its users link either way.
function(zorvex_add_gpu_engine name framework)
  if(NOT ZORVEX_GPU_ENGINE)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${framework})
    return()
  endif()
  set(_dir "${PROJECT_SOURCE_DIR}/src/Core/QuantumMachine/GPUQVM")
  file(GLOB _host_sources CONFIGURE_DEPENDS "${_dir}/*.cpp")
  add_library(${name} STATIC ${_host_sources})
  target_link_libraries(${name} PUBLIC ${framework})
  target_include_directories(${name} SYSTEM PRIVATE "${ZORVEX_CCCL_INCLUDE_DIR}")
  target_compile_definitions(${name} PRIVATE THRUST_DEVICE_SYSTEM=THRUST_DEVICE_SYSTEM_OMP)
  target_compile_definitions(${name} PUBLIC ZORVEX_GPU_ENGINE=1)
  tavrin_reuse_precompiled(${name} ${framework})
  if(ZORVEX_GPU_CUDA)
    add_library(zorvex_gpu_cuda STATIC "${_dir}/CudaPlatform.cu")
    target_include_directories(zorvex_gpu_cuda PRIVATE "${PROJECT_SOURCE_DIR}/include")
    set_target_properties(zorvex_gpu_cuda PROPERTIES CUDA_STANDARD 17 CUDA_STANDARD_REQUIRED ON)
    target_compile_options(zorvex_gpu_cuda PRIVATE $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=-Wall,-Wextra>)
    target_link_libraries(zorvex_gpu_cuda PUBLIC CUDA::cudart_static)
    target_link_libraries(${name} PUBLIC zorvex_gpu_cuda)
    target_compile_definitions(${name} PUBLIC ZORVEX_GPU_CUDA=1)
  endif()
endfunction()

find_path(ZORVEX_CCCL_INCLUDE_DIR thrust/complex.h
  HINTS ENV CUDA_PATH ENV CUDA_HOME
  PATHS /usr/local/cuda
  PATH_SUFFIXES include/cccl targets/x86_64-linux/include/cccl
  DOC "The CUDA toolkit's CCCL headers (thrust/, cub/, cuda/)")

set(ZORVEX_GPU_ENGINE OFF)
set(ZORVEX_GPU_CUDA OFF)
if(NOT ZORVEX_CCCL_INCLUDE_DIR)
  message(STATUS "GPU engine: not built, the CUDA toolkit's CCCL headers (thrust/complex.h) were not found; "
                 "its tests report skipped")
  return()
endif()
set(ZORVEX_GPU_ENGINE ON)
message(STATUS "GPU engine: host back end on Thrust's OpenMP system (${ZORVEX_CCCL_INCLUDE_DIR})")

include(CheckLanguage)
check_language(CUDA)
if(CMAKE_CUDA_COMPILER)
  # One real architecture plus its PTX keeps nvcc's work small; newer devices
  # compile the PTX when the module loads.
  if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES)
    set(CMAKE_CUDA_ARCHITECTURES 75)
  endif()
  if(CCACHE_PROGRAM)
    set(CMAKE_CUDA_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  endif()
  enable_language(CUDA)
  find_package(CUDAToolkit REQUIRED)
  set(ZORVEX_GPU_CUDA ON)
  message(STATUS "GPU engine: CUDA back end with ${CMAKE_CUDA_COMPILER} (architectures ${CMAKE_CUDA_ARCHITECTURES})")
else()
  message(STATUS "GPU engine: no CUDA back end, nvcc was not found")
endif()
