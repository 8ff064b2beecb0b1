// placeholder until this backend is written
