// Export of the shown document and of every tab, and the correspondence-table screens.
