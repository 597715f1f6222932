// The text printed by "--help" and "-h": 117 lines, each ending in a line feed.
#include "UTL_cmdline.h"

// Defined as a raw string literal with the delimiter HELP, so its quotes, angle brackets and
// backslash-free text go out exactly as typed, line ends included, and the text only has to avoid
// the sequence ")HELP". The first line starts right after the opening parenthesis and the last
// line's feed sits just before the closing delimiter. A const object at namespace scope would
// otherwise have internal linkage; the extern declaration in the included header gives this one
// external linkage.
const char* const UTL_help_text = R"HELP(Usage: Vantrel [options...]

Options are given on the command line in the form --flag or --flag=value, one
after the other, separated by blanks. The graphics options described below
apply to every program of the Vantrel family (the simulator, the installer and
the tools that come with them), while the frame-rate test applies to the
simulator only. Options that a program does not know are silently ignored by it.

--help
-h
    Prints this message, which lists all of the options that the programs of the
    Vantrel family understand, and then quits without opening a window.
--no_sound
    Runs without initialising the sound system, for machines whose sound
    driver hangs or crashes at start-up. No sound is played during the run.
--missing_strings
    Writes every text of the interface that has no translation in the current
    language to the log file, so that translators can find what is missing.
    Does nothing when the program runs in English, which needs no tables.
--lang=<lang code>
    Runs in the given language when it is available: en (English), fr (French),
    de (German), ru (Russian), it (Italian) or es (Spanish). This applies only
    while no language preference has been saved yet, and it bypasses the
    detection of the language from the settings of the operating system.
--allow_rosetta
    Allows the program to run under a processor emulator that translates the
    code of another platform. This is slow and it is not supported.

OPTIONS TO AUTO-CONFIGURE VANTREL

--pref:<key>=<value>
    Sets the preference <key> to <value> when the preferences file is read, in
    place of the value stored in the file. May be given several times, once for
    each preference to set. A run that ends normally writes its preferences
    back, so the file then keeps the given value.
--dref:<ref>=<value>
    Sets the data reference <ref> of the simulator to <value> at start-up, as a
    plug-in would. May be given several times, once for each data reference.

OPTIONS TO DISABLE HARDWARE ACCELERATION

These options turn off parts of the graphics acceleration of your computer.
Use them to work around faults in a graphics driver: when the program crashes
at start-up or draws the screen wrongly, try them one at a time until the fault
goes away, then tell the maker of the driver which option made the difference.

--no_vbos
    Do not use vertex buffer objects; geometry is sent from main memory with
    every frame instead of being kept in the memory of the graphics card.
--no_fbos
    Do not use frame buffer objects; the effects that need them (such as
    reflections and shadows drawn into textures) are turned off.
--no_pbos
    Do not use pixel buffer objects when textures are loaded; the pixels are
    copied to the graphics card directly from main memory each time.
--no_sprites
    Do not use point sprites: lights are drawn as small textured squares,
    which is slower, but works around drivers that draw sprites wrongly.
--no_pixel_counters
    Do not use occlusion queries (pixel counters) to find out which objects
    are hidden behind others and need not be drawn in the current frame.
--no_aniso_filtering
    Do not use anisotropic texture filtering, even when the settings ask for it.
--no_hw_mipmap
    Do not let the graphics card build the mipmaps of textures; they are built
    by the processor instead, which makes loading the scenery slower.
--no_fshaders
    Do not use fragment shaders (pixel programs) for drawing any surface.
--no_vshaders
    Do not use vertex shaders (vertex programs) for drawing any object.
--no_glsl
    Do not use GLSL shaders at all; everything is drawn the fixed-function way,
    without the lighting and water effects that need the shaders.
--limited_glsl
    Use only a limited set of GLSL shader features, for drivers that fail on the
    larger shaders or draws them wrongly.
--unlimited_glsl
    Use every GLSL shader feature, even on drivers where the shaders are
    normally limited because the driver is known to fail on the larger ones.
--no_threaded_ogl
    Do not load textures on other threads through shared OpenGL contexts; all
    textures are then loaded by the main thread, which may cause short pauses.

OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION

These options force the use of features that are normally avoided on some
graphics drivers because they are known to be slow or faulty there. They may
make the program faster on a driver that has since been fixed, or crash it.

--use_vbos
    Use vertex buffer objects even where they are normally turned off for it.
--use_sprites
    Use point sprites even where they are normally turned off for the driver.
--use_fshaders
    Use fragment shaders even where they are normally turned off for it.
--use_vshaders
    Use vertex shaders even where they are normally turned off for it.
--use_glsl
    Use GLSL shaders even where they are normally turned off for the driver.
--use_fbos
    Use frame buffer objects even where they are normally turned off for it.
--force_run
    Runs even on graphics hardware below the minimum requirements. Expect wrong
    drawing, missing effects or a crash; you have been warned.

FRAMERATE TEST

--fps_test=n
    Runs frame-rate test number n of the simulator and quits when it ends. The
    frame rate is written to the log file. Alerts do not wait for a click while
    the test runs; their text goes to the log file instead, with the rest.
--require_fps=n
    Pass-fail mode of the frame-rate test: the test passes when the simulator
    reaches n frames per second, and the exit status of the program says whether
    it passed (0) or failed (1).
--qa_script=<file>
    Runs the timed commands of the script <file> to measure the performance of
    the simulator. As with the frame-rate test, alerts go to the log file only.
)HELP";
