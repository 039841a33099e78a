// Hand selections: text, cells and zones, with the category menu.
