// Test programs never unload a shared library. The leak check runs at exit; a library unloaded
// before then (the GL driver closes its own when the display closes) turns its leaks into
// "<unknown module>" frames that no suppression can name, and the run fails now and then.
extern "C" int dlclose(void*) {
    return 0;
}
