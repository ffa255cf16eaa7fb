<html>404 Not Found</html>
