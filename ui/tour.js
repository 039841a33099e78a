"use strict";
// The guided tour.
