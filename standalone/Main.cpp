// Entry of the standalone application.
#include "QuorxApp.h"
#include "XAtoms.h"

// Interns the window manager atoms before JUCE starts, then gives JUCE the application's factory.
int main(int argc, char* argv[])
{
    standalone::internWindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = &quorxapp::createQUORXApp;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
