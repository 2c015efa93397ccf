#pragma once

// Registers the bundled typeface "Varnel Sans JP" (regular and bold) with the font database.
// Safe to call more than once; false, with a debug line, when a face could not be loaded (the
// system's CJK font then serves).
bool registerAppFonts();

// Runs the application: the toolkit, the provider scope and the root window, until the window
// closes. Nothing is awaited before the first frame. argc must outlive the call.
int runApplication(int& argc, char** argv);
