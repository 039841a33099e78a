// Opening documents into tabs, the tab strip and the document views (pages, text, sheet grid, thumbnails, zoom).
