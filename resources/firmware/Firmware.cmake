# The firmware image built into the program, as the resource ":/FIRMWARE" of the core library.
# A packager with a product image gives it with -DQVL_FIRMWARE_IMAGE=path/to/image.qvl; without
# one a stand-in image (2.4.0, any device, 145,408 bytes) is generated at build time.
set(QVL_FIRMWARE_IMAGE "" CACHE FILEPATH "Firmware image (.qvl) to build into the program")

if(QVL_FIRMWARE_IMAGE)
  if(NOT EXISTS "${QVL_FIRMWARE_IMAGE}")
    message(FATAL_ERROR "QVL_FIRMWARE_IMAGE: ${QVL_FIRMWARE_IMAGE} does not exist")
  endif()
  file(SIZE "${QVL_FIRMWARE_IMAGE}" qvl_firmware_size)
  if(qvl_firmware_size LESS 36 OR qvl_firmware_size GREATER 262180)
    message(FATAL_ERROR "QVL_FIRMWARE_IMAGE: ${qvl_firmware_size} bytes; a header and at most 256 KiB of data fit")
  endif()
  set(qvl_firmware_file "${QVL_FIRMWARE_IMAGE}")
else()
  add_executable(make-firmware ${CMAKE_CURRENT_LIST_DIR}/MakeFirmware.cpp
    ${PROJECT_SOURCE_DIR}/core/FirmwareImage.cpp)
  target_include_directories(make-firmware PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(make-firmware PRIVATE Qt6::Core)
  set(qvl_firmware_file "${CMAKE_CURRENT_BINARY_DIR}/firmware/builtin.qvl")
  add_custom_command(OUTPUT "${qvl_firmware_file}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/firmware"
    COMMAND make-firmware "${qvl_firmware_file}" 2.4.0 0 145408
    DEPENDS make-firmware
    COMMENT "Generating the stand-in firmware image")
  set_source_files_properties("${qvl_firmware_file}" PROPERTIES GENERATED TRUE)
endif()
set_source_files_properties("${qvl_firmware_file}" PROPERTIES QT_RESOURCE_ALIAS FIRMWARE)
qt_add_resources(qvlcore qvl_firmware PREFIX / FILES "${qvl_firmware_file}")
