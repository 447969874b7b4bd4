# The decoders of compressed images beside zlib: liblz4 (ZSO, CSO v2),
# liblzma (.xz), libzstd (.zst) and libbz2 (.bz2). Linux builds need them
# all; a cross build takes those its sysroot holds, statically, and the
# formats of the others are refused with "not in this build". Tests see
# DVD_HAVE_<KEY> too, to expect either.
set(DVD_DECODERS
  "LZ4 lz4.h lz4"
  "LZMA lzma.h lzma"
  "ZSTD zstd.h zstd"
  "BZ2 bzlib.h bz2")
foreach(decoder ${DVD_DECODERS})
  separate_arguments(decoder)
  list(GET decoder 0 key)
  list(GET decoder 1 header)
  list(GET decoder 2 lib)
  find_path(DVD_${key}_INCLUDE ${header})
  if(WIN32)
    find_library(DVD_${key}_LIBRARY NAMES lib${lib}.a)
  else()
    find_library(DVD_${key}_LIBRARY NAMES ${lib})
  endif()
  if(DVD_${key}_INCLUDE AND DVD_${key}_LIBRARY)
    target_include_directories(dvd_disc PUBLIC ${DVD_${key}_INCLUDE})
    target_link_libraries(dvd_disc PUBLIC ${DVD_${key}_LIBRARY})
    target_compile_definitions(dvd_disc PUBLIC DVD_HAVE_${key})
  elseif(NOT WIN32)
    message(FATAL_ERROR "${header} and lib${lib} are needed (scripts/setup.sh installs them)")
  else()
    message(STATUS "Compressed images: ${lib} not found, its formats are refused in this build")
  endif()
endforeach()
