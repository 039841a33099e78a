// Window wiring: toolbar, switches, panel, keys, dropped files and start-up.
