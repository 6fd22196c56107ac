// An empty unit so that a library without sources of its own still builds.
