program RecordsArrays;
type
  TPoint = record
    X, Y: Integer;
  end;
  TRect = record
    TopLeft, BottomRight: TPoint;
    Name: string;
  end;
  TMatrix = array[1..3, 1..3] of Integer;
  TIntArray = array of Integer;
  TNames = array[0..2] of string;

var
  p, q: TPoint;
  r: TRect;
  m: TMatrix;
  i, j: Integer;
  a, b: TIntArray;
  names: TNames;
  pts: array of TPoint;
  grid: array of array of Integer;
  s: string;

function MakePoint(AX, AY: Integer): TPoint;
begin
  Result.X := AX;
  Result.Y := AY;
end;

function PointText(const P: TPoint): string;
begin
  Result := '(' + IntToStr(P.X) + ',' + IntToStr(P.Y) + ')';
end;

procedure Shift(var P: TPoint; D: Integer);
begin
  P.X := P.X + D;
  P.Y := P.Y + D;
end;

procedure TryChange(P: TPoint);
begin
  P.X := 999;
end;

function Sum(const V: array of Integer): Integer;
var
  k: Integer;
begin
  Result := 0;
  for k := Low(V) to High(V) do
    Result := Result + V[k];
end;

procedure Fill(var V: array of Integer; Value: Integer);
var
  k: Integer;
begin
  for k := 0 to High(V) do
    V[k] := Value + k;
end;

begin
  p := MakePoint(1, 2);
  q := p;
  q.X := 10;
  Writeln(PointText(p) + PointText(q));
  Shift(p, 5);
  TryChange(p);
  Writeln(PointText(p));
  r.TopLeft := p;
  r.BottomRight := MakePoint(20, 30);
  r.Name := 'box';
  r.TopLeft.Y := 0;
  Writeln(r.Name + PointText(r.TopLeft) + PointText(r.BottomRight) + PointText(p));
  with r.BottomRight do
  begin
    X := X * 2;
    Y := Y + 1;
  end;
  with r do
    Name := Name + '!';
  Writeln(r.Name + PointText(r.BottomRight));
  for i := 1 to 3 do
    for j := 1 to 3 do
      m[i, j] := i * 10 + j;
  Writeln(IntToStr(m[2, 3]) + ' ' + IntToStr(m[3][1]) + ' ' + IntToStr(Low(m)) + IntToStr(High(m)));
  SetLength(a, 5);
  for i := 0 to High(a) do
    a[i] := i * i;
  Writeln(IntToStr(Length(a)) + ' ' + IntToStr(Sum(a)) + ' ' + IntToStr(Sum([1, 2, 3])) + ' ' + IntToStr(Sum([])));
  b := a;
  b[0] := 100;
  Writeln(IntToStr(a[0]) + ' shared');
  b := Copy(a, 1, 2);
  b[0] := -1;
  Writeln(IntToStr(a[1]) + ' ' + IntToStr(Length(b)) + ' ' + IntToStr(b[1]));
  SetLength(a, 7);
  Writeln(IntToStr(a[6]) + ' ' + IntToStr(a[4]) + ' ' + IntToStr(Length(a)));
  SetLength(a, 2);
  Writeln(IntToStr(Length(a)) + ' ' + IntToStr(a[1]));
  Fill(a, 40);
  Writeln(IntToStr(a[0]) + ' ' + IntToStr(a[1]));
  names[0] := 'zero'; names[1] := 'one'; names[2] := 'two';
  s := '';
  for i := Low(names) to High(names) do
    s := s + names[i] + ';';
  Writeln(s);
  SetLength(pts, 3);
  for i := 0 to 2 do
    pts[i] := MakePoint(i, -i);
  pts[1].X := 77;
  Writeln(PointText(pts[0]) + PointText(pts[1]) + PointText(pts[2]));
  SetLength(grid, 3, 4);
  for i := 0 to 2 do
    for j := 0 to 3 do
      grid[i][j] := i + j;
  Writeln(IntToStr(Length(grid)) + ' ' + IntToStr(Length(grid[2])) + ' ' + IntToStr(grid[2, 3]));
  a := nil;
  Writeln(IntToStr(Length(a)));
end.
