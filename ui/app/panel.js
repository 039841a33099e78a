// The side panel of findings: summary, groups, ticks, terms and preview labels.
