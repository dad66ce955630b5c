// Keeps the resource library non-empty before any media file is listed.
