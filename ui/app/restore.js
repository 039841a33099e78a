// The restore screens: a document or a pasted text with its table.
