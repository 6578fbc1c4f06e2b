# Build-time settings. None of them is read from a file or the command line at run time.

# The three vendor IDs under which the maker's monitors appear. The defaults are
# placeholders that belong to no display maker; the udev rule and the emulated monitor use
# the same values.
set(LF_VENDOR_ID_1 "0x1D50" CACHE STRING "First maker vendor ID")
set(LF_VENDOR_ID_2 "0x1D51" CACHE STRING "Second maker vendor ID")
set(LF_VENDOR_ID_3 "0x1D52" CACHE STRING "Third maker vendor ID")

# The cipher key of update and backup files. Its default is the key the files use. The
# value is compiled in and never printed or logged.
set(LF_CIPHER_KEY "3C9E0A71-2D4B-4F86-9E15-7B20C4D8A6F3" CACHE STRING
    "Cipher key of update and backup files (its terminating NUL is part of the key)")

# The settings every layer may read, as a generated header of constants (the cipher key is
# not among them: only the cipher's own source sees it).
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
add_library(lf_build_settings INTERFACE)
target_include_directories(lf_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The udev rule that gives the user at the seat access to the maker's monitors: udev
# writes vendor and product IDs as four lower-case hex digits without a prefix. The product
# IDs are those of discovery/device_class.cpp, normal and update mode (udev_rule_test
# compares the two): 2 normal, 6 and 14 the loader, 5, 13 and 15.
foreach(n 1 2 3)
  string(TOLOWER "${LF_VENDOR_ID_${n}}" id)
  string(REGEX REPLACE "^0x" "" id "${id}")
  set(LF_UDEV_VENDOR_${n} "${id}")
endforeach()
set(LF_UDEV_PRODUCTS "0002|0005|0006|000d|000e|000f")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../res/udev/70-lumaflash.rules.in
               ${CMAKE_BINARY_DIR}/res/udev/70-lumaflash.rules @ONLY)
