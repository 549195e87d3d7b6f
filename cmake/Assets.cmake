# Embedded images and typefaces (made by tools/ and Debian's font packages).
# The editor's artwork arrives with the editor; until then the binary data is empty.
set(QRV_ASSET_FILES "")
file(GLOB QRV_ASSET_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*.png" "${PROJECT_SOURCE_DIR}/resources/*.ttf")
if(QRV_ASSET_FILES)
    juce_add_binary_data(qrv_assets NAMESPACE QrvAssets SOURCES ${QRV_ASSET_FILES})
    set_target_properties(qrv_assets PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
endif()
