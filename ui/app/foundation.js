"use strict";
// The page's foundation: its state, helpers and shared dialogs.
