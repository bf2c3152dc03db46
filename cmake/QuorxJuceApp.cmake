# The application's own JUCE: the same modules as quorx_juce, built as a JUCE application that
# hosts VST modules on JACK or ALSA. The plug-in's quorx_juce stays as it is.
include_guard(GLOBAL)
include(QuorxJuce)
# JUCE opens libjack at run time; it needs only the headers here.
find_path(QUORX_JACK_INCLUDE_DIR jack/jack.h REQUIRED)

quorx_juce_library(quorx_juce_app APPLICATION DEFINITIONS JUCE_JACK_CLIENT_NAME="QUORX2")
target_include_directories(quorx_juce_app SYSTEM PUBLIC ${QUORX_JACK_INCLUDE_DIR})
