program Exceptions;
var
  i, n: Integer;
  d: Double;
  s: string;

procedure Check(V: Integer);
begin
  if V < 0 then
    raise Exception.Create('negative: ' + IntToStr(V));
  Writeln('ok ' + IntToStr(V));
end;

function SafeDiv(A, B: Integer): Integer;
begin
  try
    Result := A div B;
  except
    Result := -1;
  end;
end;

procedure Nested;
begin
  try
    try
      Check(-5);
    finally
      Writeln('inner finally');
    end;
  except
    on E: Exception do
    begin
      Writeln('caught ' + E.Message);
      raise;
    end;
  end;
end;

function WithFinally: Integer;
begin
  Result := 1;
  try
    Result := 2;
    Exit;
  finally
    Writeln('finally on exit');
  end;
  Result := 3;
end;

begin
  Check(1);
  try
    Check(-1);
    Writeln('not reached');
  except
    on E: Exception do Writeln(E.ClassName + ': ' + E.Message);
  end;
  Writeln(IntToStr(SafeDiv(10, 2)) + ' ' + IntToStr(SafeDiv(1, 0)));
  try
    Nested;
  except
    on E: Exception do Writeln('outer ' + E.Message);
  end;
  try
    i := StrToInt('abc');
  except
    on E: EConvertError do Writeln('convert error');
    on E: Exception do Writeln('other');
  end;
  try
    n := 0;
    i := 10 div n;
  except
    on E: EConvertError do Writeln('wrong handler');
    on E: EDivByZero do Writeln(E.ClassName);
  end;
  try
    d := 0;
    d := 1 / d;
  except
    on E: EZeroDivide do Writeln(E.ClassName);
  end;
  try
    d := StrToFloat('1,5x');
  except
    on E: EConvertError do Writeln('bad float');
  end;
  try
    raise EConvertError.Create('custom');
  except
    on E: EDivByZero do Writeln('wrong');
    on E: EConvertError do Writeln('custom caught: ' + E.Message);
  end;
  try
    try
      raise Exception.Create('first');
    except
      Writeln('handler without variable');
    end;
  finally
    Writeln('cleanup');
  end;
  Writeln(IntToStr(WithFinally));
  s := '';
  for i := 1 to 5 do
  begin
    try
      if i = 3 then
        Continue;
      if i = 5 then
        Break;
      s := s + IntToStr(i);
    finally
      s := s + '.';
    end;
  end;
  Writeln(s);
  try
    try
      raise EConvertError.Create('inner');
    except
      on E: EConvertError do raise Exception.Create('replaced ' + E.Message);
    end;
  except
    on E: Exception do Writeln(E.Message);
  end;
  try
    i := 1;
    if i = 1 then
      raise EDivByZero.Create('manual');
  except
    on E: EIntError do Writeln('base class handler: ' + E.Message);
  end;
end.
