// The folder batch screen.
