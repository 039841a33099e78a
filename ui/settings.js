"use strict";
// The settings dialog.
