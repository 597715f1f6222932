// Hooks the framework calls up into the application.
